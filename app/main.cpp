// Program entry: no command-line arguments are read.
#include "ui/application.h"

int main(int argc, char** argv) { return velmoran::ui::RunApplication(argc, argv); }

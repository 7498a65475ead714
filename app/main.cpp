// Program entry: the program reads no arguments of its own; the toolkit's
// (-reverse, -style ...) reach it through RunApplication.
#include "ui/application.h"

int main(int argc, char** argv) { return velmoran::ui::RunApplication(argc, argv); }

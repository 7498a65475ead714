// Program entry: the toolkit's options (-reverse, -style ...) and a source
// file to open (velmoran Hello.dpr) reach RunApplication.
#include "ui/application.h"

int main(int argc, char** argv) { return velmoran::ui::RunApplication(argc, argv); }

// A Windows DLL for the classifier's tests.
extern "C" __declspec(dllexport) int StandinValue() { return 42; }

// Nothing of its own: the program only carries the test programs' shared
// precompiled headers (tests/CMakeLists.txt).

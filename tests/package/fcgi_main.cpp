// Linked with the installed FastCGI library and nothing that names the
// engine: the engine must still be there for the general engine to create
// (its registration kept by the library's link option). Prints whether it is.
#include <calvane/calvane.h>

#include <cstdio>

int main() { std::puts(calvane::FastCgiEngineHook() ? "FastCGI engine linked" : "FastCGI engine missing"); }

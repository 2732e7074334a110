#include <cstdio>
int main() { std::puts("camhost"); return 0; }

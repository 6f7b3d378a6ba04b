#include <cstdio>
int main() { std::puts("end: halted"); return 0; }

// Variable argument lists of EFIAPI functions. Their calling convention is the
// Microsoft x64 one on every build, so on a host whose own convention differs
// the Microsoft form of the list is used.
#pragma once
#include "Base.h"

#if defined(__x86_64__) && !defined(_WIN32)
typedef __builtin_ms_va_list VA_LIST;
#define VA_START(Marker, Parameter) __builtin_ms_va_start(Marker, Parameter)
#define VA_END(Marker) __builtin_ms_va_end(Marker)
#define VA_COPY(Dest, Start) __builtin_ms_va_copy(Dest, Start)
#else
typedef __builtin_va_list VA_LIST;
#define VA_START(Marker, Parameter) __builtin_va_start(Marker, Parameter)
#define VA_END(Marker) __builtin_va_end(Marker)
#define VA_COPY(Dest, Start) __builtin_va_copy(Dest, Start)
#endif
#define VA_ARG(Marker, Type) __builtin_va_arg(Marker, Type)

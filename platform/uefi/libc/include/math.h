/* Mathematics of the firmware's C library (built from musl's). Long double
   is double on this target. */
#ifndef X900_MATH_H
#define X900_MATH_H
#include "_libc.h"
/* Maps the classification macros onto compiler builtins and declares the functions in double and
   float pairs, those with plain signatures through two generator macros that are undefined again
   after use. */
X900_LIBC_BEGIN
typedef float float_t;
/* With float_t as float and double_t as double, expressions are taken to be evaluated in their own
   type, without extra precision. */
typedef double double_t;
#define NAN __builtin_nanf("")
#define INFINITY __builtin_inff()
#define HUGE_VAL __builtin_huge_val()
#define HUGE_VALF __builtin_huge_valf()
#define FP_NAN 0
#define FP_INFINITE 1
#define FP_ZERO 2
#define FP_SUBNORMAL 3
#define FP_NORMAL 4
/* The builtin wants its five results in the order NaN, infinite, normal, subnormal, zero, which is
   not the numeric order of the constants above. Swapping two arguments would still compile and
   misclassify: 0.0 must give FP_ZERO, 2. */
#define fpclassify(x) __builtin_fpclassify(FP_NAN, FP_INFINITE, FP_NORMAL, FP_SUBNORMAL, FP_ZERO, x)
#define isnan(x) __builtin_isnan(x)
#define isinf(x) __builtin_isinf(x)
#define isfinite(x) __builtin_isfinite(x)
#define isnormal(x) __builtin_isnormal(x)
#define signbit(x) __builtin_signbit(x)
#define M_E 2.7182818284590452354
#define M_LN2 0.69314718055994530942
#define M_LN10 2.30258509299404568402
#define M_PI 3.14159265358979323846
#define M_PI_2 1.57079632679489661923
#define M_PI_4 0.78539816339744830962
#define M_1_PI 0.31830988618379067154
#define M_2_PI 0.63661977236758134308
#define M_SQRT2 1.41421356237309504880
#define M_SQRT1_2 0.70710678118654752440
/* Pastes f onto the name for the float form: X900_MATH_1(acos) declares acos(double) and
   acosf(float). */
#define X900_MATH_1(name) double name(double); float name##f(float);
#define X900_MATH_2(name) double name(double, double); float name##f(float, float);
X900_MATH_1(acos) X900_MATH_1(asin) X900_MATH_1(atan) X900_MATH_2(atan2)
X900_MATH_1(cos) X900_MATH_1(sin) X900_MATH_1(tan)
X900_MATH_1(cosh) X900_MATH_1(sinh) X900_MATH_1(tanh)
X900_MATH_1(exp) X900_MATH_1(exp2) X900_MATH_1(expm1)
X900_MATH_1(log) X900_MATH_1(log10) X900_MATH_1(log2) X900_MATH_1(log1p)
X900_MATH_2(pow) X900_MATH_1(sqrt) X900_MATH_1(cbrt) X900_MATH_2(hypot)
X900_MATH_1(ceil) X900_MATH_1(floor) X900_MATH_1(trunc) X900_MATH_1(round) X900_MATH_1(rint)
X900_MATH_1(nearbyint) X900_MATH_1(fabs) X900_MATH_2(fmod) X900_MATH_2(fmin) X900_MATH_2(fmax)
X900_MATH_2(copysign) X900_MATH_2(remainder)
#undef X900_MATH_1
#undef X900_MATH_2
long lrint(double);
long lrintf(float);
/* Halves go away from zero, where lrint follows the rounding mode: 2.5 gives 3 here and 2 from
   lrint in the default mode. */
long lround(double);
long lroundf(float);
double ldexp(double, int);
float ldexpf(float, int);
double frexp(double, int *);
float frexpf(float, int *);
double modf(double, double *);
float modff(float, float *);
double scalbn(double, int);
float scalbnf(float, int);
double fma(double, double, double);
float fmaf(float, float, float);
X900_LIBC_END
#endif

// Compiled with contraction allowed, so that the object-code scan has a fused
// multiply-add to find.
double MulAdd(double a, double b, double c) { return a * b + c; }

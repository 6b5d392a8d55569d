// Row kernels behind compositeRow(), exposed for the differential tests.
// compositeRow() picks one of them; each takes alpha already limited to
// 0..1 and a non-null source unless the name says otherwise.
#pragma once

#include "editor/imaging/kernels/composite_ops.h"

#include <cstdint>

namespace vl::detail {

// Every operator in single-precision floats; the operator is chosen once
// per row. `src` may be null (transparent source). The element-wise
// operators run vectorised in chunks; hue, saturation, color and luminosity
// go on to compositeRowNonSeparable().
void compositeRowFloat(CompositeOp op, uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int n, float alpha);
// The same with the baseline (SSE2) kernel whatever the processor offers,
// for comparing the wider kernel with it.
void compositeRowFloatBaseline(
    CompositeOp op, uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int n, float alpha);

void compositeRowNonSeparable(
    CompositeOp op, uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int n, float alpha);

// The element-wise kernels (one per operator up to exclusion) built for
// AVX2, or null when this build or this processor has no AVX2.
using RowFn = void (*)(uint32_t*, const uint32_t*, const uint8_t*, int, float);
const RowFn* avx2RowKernels();

// compositeReference() applied per pixel in double precision and rounded:
// the slow yardstick the row kernels are compared with.
void compositeRowReference(
    CompositeOp op, uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int n, float alpha);

// source-over without coverage at alpha 1, in exact integer arithmetic.
void sourceOverRowOpaque(uint32_t* dst, const uint32_t* src, int n);

// The portable scalar version of the above (used where SSE2 is missing and
// by the tests as the other side of a comparison).
void sourceOverRowOpaqueScalar(uint32_t* dst, const uint32_t* src, int n);

} // namespace vl::detail

// The lane primitives in WebAssembly's SIMD128: four pixels a step
// (render/lanes.h).
#pragma once

#include "render/lanes.h"

#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>

namespace {

struct Simd128Lanes {
    // A step is two pairs of doubles, as with SSE2, but here the demo's
    // frames come out faster with spans of up to three pixels drawn one at
    // a time: a partial step costs more than the pixels.
    static constexpr int kShortSpan = 3;
    static constexpr int kPixels = 4;
    using Ints = std::int32_t __attribute__((vector_size(16)));
    using Words = std::uint32_t __attribute__((vector_size(16)));
    using Doubles = DoublePair<double __attribute__((vector_size(16)))>; // as an f64x2 v128_t
    using Half = double __attribute__((vector_size(16)));
    static constexpr Ints kLaneBits{1, 2, 4, 8};

    static Doubles broadcast(double d) { return {(Half)wasm_f64x2_splat(d), (Half)wasm_f64x2_splat(d)}; }
    static Doubles offsets() { return {(Half)wasm_f64x2_make(0, 1), (Half)wasm_f64x2_make(2, 3)}; }

    static Words load(const std::uint32_t* cells, int count)
    {
        if (count == kPixels)
            return (Words)wasm_v128_load(cells);
        if (count == 1)
            return (Words)wasm_v128_load32_zero(cells);
        if (count == 2)
            return (Words)wasm_v128_load64_zero(cells);
        return (Words)wasm_v128_load32_lane(cells + 2, wasm_v128_load64_zero(cells), 2);
    }

    static void store(std::uint32_t* cells, Words w, int count)
    {
        if (count == kPixels) {
            wasm_v128_store(cells, (v128_t)w);
        } else if (count == 1) {
            wasm_v128_store32_lane(cells, (v128_t)w, 0);
        } else {
            wasm_v128_store64_lane(cells, (v128_t)w, 0);
            if (count == 3)
                wasm_v128_store32_lane(cells + 2, (v128_t)w, 2);
        }
    }

    static void storeWhere(std::uint32_t* cells, Words w, int bits, int count)
    {
        storeBlended<Simd128Lanes>(cells, w, bits, count);
    }

    static Doubles widen(Words w)
    {
        const v128_t f = (v128_t)w;
        return {(Half)wasm_f64x2_promote_low_f32x4(f),
                (Half)wasm_f64x2_promote_low_f32x4(wasm_i32x4_shuffle(f, f, 2, 3, 2, 3))};
    }

    static Words narrow(Doubles d)
    {
        return (Words)wasm_i32x4_shuffle(wasm_f32x4_demote_f64x2_zero((v128_t)d.lo),
                                         wasm_f32x4_demote_f64x2_zero((v128_t)d.hi), 0, 1, 4, 5);
    }

    // The limits by the pseudo-minimum and maximum, which are the scalar
    // loop's comparisons (pmax(lo, r) is lo < r ? r : lo), so NaN takes the
    // low limit; then rounding to nearest, ties to even, and a conversion
    // that is exact for the whole numbers left.
    static Ints round(Doubles r, double low, double high)
    {
        return (Ints)wasm_i32x4_shuffle(within((v128_t)r.lo, low, high), within((v128_t)r.hi, low, high), 0, 1, 4, 5);
    }

    static v128_t within(v128_t r, double low, double high)
    {
        r = wasm_f64x2_pmin(wasm_f64x2_splat(high), wasm_f64x2_pmax(wasm_f64x2_splat(low), r));
        return wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_nearest(r));
    }

    static int atLeast(Doubles a, Doubles b)
    {
        return static_cast<int>(wasm_i64x2_bitmask(wasm_f64x2_ge((v128_t)a.lo, (v128_t)b.lo)) |
                                wasm_i64x2_bitmask(wasm_f64x2_ge((v128_t)a.hi, (v128_t)b.hi)) << 2);
    }

    static int countBits(int bits) { return __builtin_popcount(static_cast<unsigned>(bits)); }

    // No gather instruction.
    static Words gather(const std::uint32_t* texels, Words index)
    {
        return gatherLaneByLane<Simd128Lanes>(texels, index);
    }

    // Four records' first four floats loaded whole and turned with shuffles.
    template <int n>
    static void loadTransposed(const float* values, std::size_t stride, Words (&out)[n])
    {
        static_assert(n >= 1 && n <= 4);
        v128_t r[4];
        for (int i = 0; i < 4; ++i)
            r[i] = wasm_v128_load(values + i * stride);
        const v128_t t0 = wasm_i32x4_shuffle(r[0], r[1], 0, 4, 1, 5), t1 = wasm_i32x4_shuffle(r[2], r[3], 0, 4, 1, 5);
        const v128_t t2 = wasm_i32x4_shuffle(r[0], r[1], 2, 6, 3, 7), t3 = wasm_i32x4_shuffle(r[2], r[3], 2, 6, 3, 7);
        const Words turned[4] = {(Words)wasm_i32x4_shuffle(t0, t1, 0, 1, 4, 5), (Words)wasm_i32x4_shuffle(t0, t1, 2, 3, 6, 7),
                                 (Words)wasm_i32x4_shuffle(t2, t3, 0, 1, 4, 5), (Words)wasm_i32x4_shuffle(t2, t3, 2, 3, 6, 7)};
        for (int k = 0; k < n; ++k)
            out[k] = turned[k];
    }
};

} // namespace

#pragma once

#include <array>
#include <cmath>

// Matrices worked out the schoolbook way, as rows of a 2-D array in double precision, so
// that tests compare the column-major float code against something built independently.
namespace vorel::testsupport {

using Rows3 = std::array<std::array<double, 3>, 3>;
using Rows4 = std::array<std::array<double, 4>, 4>;

inline Rows3 rotationX(double a) {
    return {{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}};
}
inline Rows3 rotationY(double a) {
    return {{{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}}};
}
inline Rows3 rotationZ(double a) {
    return {{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
}

template <std::size_t N>
std::array<std::array<double, N>, N> product(const std::array<std::array<double, N>, N>& a,
                                             const std::array<std::array<double, N>, N>& b) {
    std::array<std::array<double, N>, N> out{};
    for (std::size_t r = 0; r < N; ++r)
        for (std::size_t c = 0; c < N; ++c)
            for (std::size_t k = 0; k < N; ++k) out[r][c] += a[r][k] * b[k][c];
    return out;
}

// Rx(x) · Ry(y) · Rz(z): a column vector turns about z first.
inline Rows3 eulerRotation(double x, double y, double z) {
    return product(product(rotationX(x), rotationY(y)), rotationZ(z));
}

// The 3x3 block with a translation, as a 4x4.
inline Rows4 affine(const Rows3& m, std::array<double, 3> t = {0, 0, 0}) {
    Rows4 out{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out[r][c] = m[r][c];
        out[r][3] = t[r];
    }
    out[3][3] = 1;
    return out;
}

inline Rows4 rowsOf(const std::array<float, 16>& columnMajor) {
    Rows4 out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[r][c] = columnMajor[4 * c + r];
    return out;
}

inline std::array<float, 16> columnMajor(const Rows4& rows) {
    std::array<float, 16> out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[4 * c + r] = static_cast<float>(rows[r][c]);
    return out;
}

inline double largestDifference(const Rows4& a, const Rows4& b) {
    double worst = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) worst = std::fmax(worst, std::fabs(a[r][c] - b[r][c]));
    return worst;
}

}  // namespace vorel::testsupport

/*
 * Cuts each leg of a path into equal rectangles and replaces a uniform load by one force at each
 * rectangle's centre.
 */
#include "moving.hpp"

namespace tvx {

std::vector<StripPiece> lane_strip(const std::vector<std::array<double, 2>>& path, double q, double width, double h)
{
    std::vector<StripPiece> out;
    // A width of 3 with h = 1.25 gives ceil(2.4) = 3 pieces of 1 each; the max keeps the count, a
    // divisor below, from being 0.
    const auto pieces = [&](double length) { return std::max(1.0, std::ceil(length / h)); };
    const double na = pieces(width);
    const double da = width / na;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const double dx = path[i][0] - path[i - 1][0];
        const double dy = path[i][1] - path[i - 1][1];
        const double L = std::hypot(dx, dy);
        const double nl = pieces(L);
        const double dl = L / nl;
        const double force = q * (dl * da);
        const double cx = dx / L;
        const double cy = dy / L;
        for (double j = 0; j < nl; ++j) {
            const double along = (j + 0.5) * dl;
            for (double k = 0; k < na; ++k) {
                // Signed offset from the path, positive to its left: -1, 0 and 1 for that width.
                const double across = ((k + 0.5) * da) - (width / 2);
                out.push_back({{path[i - 1][0] + (along * cx) - (across * cy), path[i - 1][1] + (along * cy) + (across * cx)}, force});
            }
        }
    }
    return out;
}

}  // namespace tvx

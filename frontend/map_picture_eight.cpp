// The turned map picture eight pixels at a time, compiled for AVX2.
#include "frontend/map_picture_lanes.hpp"

namespace vorel::frontend::lanes {

#if defined(__AVX2__)
void pictureRowsEight(Canvas& canvas, const PictureFrame& frame) { pictureRows<F8, I8>(canvas, frame); }
#endif

}  // namespace vorel::frontend::lanes

// Gaussian blur of premultiplied surfaces as the W3C Filter Effects three-box
// approximation: box size d = floor(sigma * 3 * sqrt(2 * pi) / 4 + 0.5); for
// odd d three centred boxes of size d; for even d two boxes of size d (the
// first centred between the pixel and its left neighbour, the second between
// it and its right neighbour) and one centred box of size d + 1.
#pragma once

#include <QImage>

namespace vl {

// Box size for a deviation; 0 means no blur (deviations under about 0.8 px,
// whose box would be a single pixel). Boxes are capped at 8191 px (a
// deviation of about 4360 px).
int gaussianBoxSize(double sigma);

// How far, in pixels, the blur spreads a pixel on each side: exactly the
// three boxes' combined extent, 3 (d - 1) / 2 for odd d and 3 d / 2 - 1 for even.
int gaussianReach(double sigma);

// Blurs a premultiplied ARGB32 image in place, separately along x and y with
// the given deviations. Pixels beyond the image count as transparent, so the
// caller pads the image by gaussianReach() where content must spread out.
// Alpha8 and Grayscale8 images are blurred as their one channel (a quarter of
// the work, for masks and shadow coverage); any other format is converted to
// premultiplied ARGB32 first. Deviations whose box size is below 2 (under
// about 0.8 px) leave the image as it is.
void gaussianBlur(QImage& image, double sigmaX, double sigmaY);
inline void gaussianBlur(QImage& image, double sigma) { gaussianBlur(image, sigma, sigma); }

} // namespace vl

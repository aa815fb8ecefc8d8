// Face set-up: projection, back-face rejection and the choice of mip level.
#pragma once

#include "render/rasterizer.h"

#include <array>

struct Face;
struct PixelBuffer;
struct RenderStats;
struct Texture;

// Projects a face whose vertices hold this frame's view position and shade,
// and sets it up as a triangle ready for its rows (render/rasterizer.h)
// unless it reaches to or behind the eye plane or faces away from the
// viewer. The focal length in pixels is the buffer's width. The mip level is
// the first whose texel area is at most twice the face's screen area, or the
// smallest level. False when the face is dropped or has no row in the
// buffer. Adds the face to stats.facesSetUp, and to stats.facesRasterized
// when it comes out as a triangle with rows to draw; the caller adds what
// drawTriangle draws.
bool setUpFace(const Face& face, const PixelBuffer& colour, PreparedTriangle& triangle, RenderStats& stats);

// The first half of setUpFace: the face projected, its corners in the
// face's order with their attributes over z, and its mip level. False when
// it is dropped (it reaches to or behind the eye plane, or faces away).
bool projectFace(const Face& face, const PixelBuffer& colour, std::array<ScreenCorner, 3>& corners,
                 const Texture*& level);

// The frame render pass: object visibility, view transform and vertex light,
// and a whole frame as one job for a team of threads.
#pragma once

#include <cstddef>
#include <cstdint>

struct PixelBuffer;
struct RenderStats;
struct Scene;
struct SceneObject;
struct ThreadTeam;

// Draws the scene as the camera sees it into the colour buffer and its depth
// buffer, which the caller has cleared. Objects whose bounding spheres lie
// wholly outside the view are skipped; every vertex of the others gets its
// view position and its light from the scene's first light, and every face
// goes to face set-up, objects and faces in list order. Draws nothing when
// the scene has no light. Allocates only when the scene or the frame's
// triangles have grown beyond what earlier calls needed. Adds to stats when
// given. This one runs on the calling thread alone.
void renderScene(Scene& scene, const SceneObject& camera, PixelBuffer& colour, RenderStats* stats = nullptr);

// The same frame, pixel for pixel, drawn by the threads of the team: they
// take runs of objects to test and set up, then bands of rows to draw, in turn
// (render_pass.cpp tells the phases). Returns when the frame is complete.
void renderScene(Scene& scene, const SceneObject& camera, PixelBuffer& colour, ThreadTeam& team,
                 RenderStats* stats = nullptr);

// Where the rows of a frame that is shown go: the display's back buffer,
// locked for the frame.
struct FrameOutput {
    // Converts a row of count cells into the back buffer's pixel layout.
    void (*convertRow)(const std::uint32_t* cells, void* pixels, std::int32_t count);
    std::uint8_t* pixels; // row 0 of the back buffer
    std::ptrdiff_t pitch; // bytes from the start of one row to the next
};

// The frame loop's frame as one job for the team: the frame of renderScene,
// each band of rows, once drawn, converted into output (when given: the
// frame is shown) and then zeroed in both buffers, while it is still in the
// cache of the core that drew it. Both buffers must be clear when it
// starts, as the previous call leaves them; the back buffer then holds the
// frame, and the buffers are ready for the next.
void renderFrame(Scene& scene, const SceneObject& camera, PixelBuffer& colour, ThreadTeam& team,
                 const FrameOutput* output, RenderStats* stats = nullptr);

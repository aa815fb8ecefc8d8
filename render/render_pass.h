// The frame render pass: object visibility, view transform and vertex light,
// and a whole frame as one job for a team of threads, drawn with a renderer.
#pragma once

#include "display/converters.h"
#include "render/pixel_loops.h"

#include <cstdint>
#include <memory>

struct PixelBuffer;
struct RenderStats;
struct Scene;
struct SceneObject;
struct ThreadTeam;

// The stages of a frame, in order. A frame runs them all; a tool that times
// them one by one ends frames early (tools/frame_profile.cpp).
enum class FrameStage {
    visibility, // objects tested against the view; each visible one's view
    vertices,   // their vertices transformed and lit
    faces,      // their faces projected, dropped or given their mip level
    triangles,  // the faces' triangles set up and sorted into bands of rows
    rows,       // the rows drawn with the pixel loop (and converted, cleared)
};

// What a frame keeps from one to the next (render_pass.cpp): made by the
// first frame a renderer draws, grown when a scene or a frame needs more.
struct FrameStorage;
struct FrameStorageRelease {
    void operator()(FrameStorage* storage) const;
};

// What draws frames: the pixel loop, the threads that share a frame, and the
// storage a frame needs, kept from frame to frame so that frames allocate
// nothing once it has room. One thread draws with a renderer at a time;
// renderers of their own draw side by side.
struct Renderer {
    const PixelLoop* pixelLoop = &fastestPixelLoop(); // one the CPU runs
    ThreadTeam* team = nullptr;                       // null: the calling thread draws alone
    FrameStage lastStage = FrameStage::rows;          // the stage frames end with
    std::unique_ptr<FrameStorage, FrameStorageRelease> storage;
};

// Draws the scene as the camera sees it into the colour buffer and its depth
// buffer, which the caller has cleared. Objects whose bounding spheres lie
// wholly outside the view are skipped; every vertex of the others gets its
// view position and its light from the scene's first light, and every face
// goes to face set-up, objects and faces in list order. Draws nothing when
// the scene has no light. Adds to stats when given. The threads of the
// renderer's team take runs of objects to test and set up, then tiles to
// draw (render_pass.cpp tells the phases); the frame is the same, pixel for
// pixel, for any team and any pixel loop.
void renderScene(Renderer& renderer, Scene& scene, const SceneObject& camera, PixelBuffer& colour,
                 RenderStats* stats = nullptr);

// The same frame on the calling thread with the fastest pixel loop, and
// storage of its own for this call alone: the one-call entry for tests.
void renderScene(Scene& scene, const SceneObject& camera, PixelBuffer& colour, RenderStats* stats = nullptr);

// The frame loop's frame: the frame of renderScene, each tile drawn into
// cells of its thread's own, converted into the locked back buffer (when
// given: the frame is shown) and zeroed again, while it is still in the
// cache of the core that drew it. The colour buffer gives the frame's size
// and is left as it is; the back buffer then holds the frame.
void renderFrame(Renderer& renderer, Scene& scene, const SceneObject& camera, PixelBuffer& colour,
                 const LockedBackBuffer* output, RenderStats* stats = nullptr);

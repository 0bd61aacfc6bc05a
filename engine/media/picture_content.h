// stage — picture files as content: .png, .jpg and .jpeg files load as textures (photo
// textures: sRGB, mipmapped, full size up to kMaximumContentPictureSide on the longer side),
// so materials and raw images can name them by content path. A file that does not decode
// is a content problem carrying the photo loader's reason.
//
// Registration runs once, from a static initialiser of this module; calling it again does
// nothing. The loader runs on whichever thread loads the asset (background loads of scenes
// and templates run it on their workers); the texture is uploaded on the main thread when it
// is first drawn.
#pragma once

namespace stage {

inline constexpr int kMaximumContentPictureSide = 4096;

void RegisterPictureContent();

}  // namespace stage

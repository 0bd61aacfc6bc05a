// stage — sound files as content: audio clips by content path.
//
// Registers, with the content layer, a loader for sound files by extension (.mp3, .wav, .ogg,
// .oga, .opus, .m4a, .aac, .flac) that opens them as streamed AudioClip assets (each keeps a
// copy of its compressed bytes and decodes as it plays), and the field codec
// for Ref<AudioClip>, so that scene content can write `"clip": "assets/songs/default.mp3"` on
// an AudioSource. A file that does not decode is a content problem carrying the decoder's
// message.
//
// Registration runs once, from a static initialiser of this module (which is linked whole
// wherever components are); calling RegisterAudioContent again does nothing. Loaders run on
// whichever thread loads the asset.
#pragma once

namespace stage {

void RegisterAudioContent();

}  // namespace stage

// Every name of an export's output directory, relative to it:
//
//   files/NAME                     each directory entry that is not a PNG file
//   sheets/%08x.png                each PNG entry, by its record ID
//   %08x/%08x.png                  each frame, by animation and frame number
//   %08x.webp, %08x.gif            each animation's animated files
//   %08x.atlas.png, %08x.atlas.json  its atlas and where each frame lies
//   %08x.aseprite                  its .aseprite file
//   sprite_frames.tres, sprite_frames_godot3.tres  the SpriteFrames resources
//   manifest.json, index.html      what was written, and the page
//
// The export writes these names, and the import and the page find the files
// under them: each is spelled here alone.  Numbers are eight lower-case
// hexadecimal digits.  These are on the hot paths of the export and the
// import (a name per frame), so they are made without a format string.
#pragma once

#include <cstdint>
#include <string>

// The manifest, the page and the two SpriteFrames resources, at the top.
extern const char* const kManifestFile;
extern const char* const kExportPageFile;
extern const char* const kGodotFile;
extern const char* const kGodot3File;

// The files an animation can have beside its frames' directory.
enum class AnimationFileKind { kWebp, kGif, kAtlasPicture, kAtlasJson, kAseprite };

// The value as eight lower-case hexadecimal digits.
std::string HexName(uint32_t value);

// Frame `number` of animation `animation`: its PNG file in the animation's
// directory, both named by HexName.
std::string FrameFile(uint32_t animation, uint32_t number);

// The sheet of record `id` as stored, a PNG file in the sheets' directory.
std::string SheetFile(uint32_t id);

// The directory entry `name` as stored in the files' directory, its name as
// the container gives it (a backslash in it separates directories).
std::string EntryFile(const std::string& name);

// The file of the given kind of animation `number`, named by HexName with
// the kind's extension (listed above).
std::string AnimationFile(uint32_t number, AnimationFileKind kind);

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

inline constexpr const char* kManifestFile = "manifest.json";
inline constexpr const char* kExportPageFile = "index.html";
inline constexpr const char* kGodotFile = "sprite_frames.tres";
inline constexpr const char* kGodot3File = "sprite_frames_godot3.tres";

// The files an animation can have beside its frames' directory.
enum class AnimationFileKind { kWebp, kGif, kAtlasPicture, kAtlasJson, kAseprite };

// "%08x".
std::string HexName(uint32_t value);

// "%08x/%08x.png": frame `number` of animation `animation`.
std::string FrameFile(uint32_t animation, uint32_t number);

// "sheets/%08x.png": the sheet of record `id` as stored.
std::string SheetFile(uint32_t id);

// "files/NAME": the directory entry `name` as stored, its name as the
// container gives it (a backslash in it separates directories).
std::string EntryFile(const std::string& name);

// "%08x.webp", "%08x.gif", "%08x.atlas.png", "%08x.atlas.json" or
// "%08x.aseprite" of animation `number`.
std::string AnimationFile(uint32_t number, AnimationFileKind kind);

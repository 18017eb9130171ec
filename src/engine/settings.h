// Enumerations of the component's settings and event parameters.
#ifndef TOVIK_ENGINE_SETTINGS_H_
#define TOVIK_ENGINE_SETTINGS_H_

#include <cstdint>

namespace tovik {

// What extraction does when the target file exists.
enum TUZOverwriteMode : uint8_t { Prompt, Always, Never, ifNewer, ifOlder };

// How a missing end record is treated.
enum TIncompleteZipMode : uint8_t { izAssumeMulti, izAssumeBad, izAssumeNotAZip };

// Volume layout: one file, one file per removable disk, numbered blocks.
enum TMultiMode : uint8_t { mmNone, mmSpan, mmBlocks };

// How files meet existing entries of the same name.
enum TZipAction : uint8_t { zaUpdate, zaReplace, zaFreshen };

// Why an entry or a file is skipped.
enum TSkipReason : uint8_t { srBadPassword, srNoOverwrite, srFileOpenError, srCreateError };

// What the update driver does with an existing entry.
enum TUpdateAction : uint8_t { uaReplacing, uaKeeping };

}  // namespace tovik

#endif  // TOVIK_ENGINE_SETTINGS_H_

/* Tovik: create and unpack ZIP archives through six functions.
 *
 * ZipTo     builds an archive from files ("|"-separated, wildcards allowed).
 * UnZipTo   extracts every entry of an archive into a folder.
 * Get_*     constant identification strings, valid while the library is loaded.
 *
 * Strings are zero-terminated single-byte strings in the system's ANSI code
 * page; a null pointer reads as "". Booleans are one byte: 0 false, anything
 * else true (the result is 1 for success). On 32-bit Windows the functions
 * use the stdcall convention. Each call runs to completion on the caller's
 * thread and keeps nothing for the next one. Paths may use "/" or "\" on
 * every system.
 */
#ifndef TOVIK_H_
#define TOVIK_H_

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define TOVIK_CALL __stdcall
#else
#define TOVIK_CALL
#endif

#if defined(TOVIK_BUILDING_LIBRARY) && !defined(_WIN32)
#define TOVIK_API __attribute__((visibility("default")))
#else
#define TOVIK_API
#endif

typedef unsigned char TovikBool;

/* files: the files to add, separated by "|"; archive: the archive to
 * create (an existing one is replaced); withPaths: keep folders (and search
 * subfolders for wildcard pieces); rootDir: stored paths are relative to it
 * (used only when withPaths is exactly 1 and the folder exists); password:
 * blank means no encryption. True when at least one file was written. */
TOVIK_API TovikBool TOVIK_CALL ZipTo(const char* files, const char* archive, TovikBool withPaths,
                                     const char* rootDir, const char* password);

/* archive: the archive to read; destDir: created with its parents when
 * missing; withPaths: recreate the stored folders; password: blank means
 * none. True when at least one entry was extracted. */
TOVIK_API TovikBool TOVIK_CALL UnZipTo(const char* archive, const char* destDir, TovikBool withPaths,
                                       const char* password);

TOVIK_API const char* TOVIK_CALL Get_Software(void);
TOVIK_API const char* TOVIK_CALL Get_Author(void);
TOVIK_API const char* TOVIK_CALL Get_Version(void);
TOVIK_API const char* TOVIK_CALL Get_Website(void);

#ifdef __cplusplus
}
#endif

#endif /* TOVIK_H_ */

/* FreeType's system interface in the firmware: its memory comes from the C
   runtime's pool-backed heap, and there are no files to open, so faces are
   made from memory only. */
#include <ft2build.h>
#include FT_CONFIG_CONFIG_H
#include <freetype/internal/ftdebug.h>
#include <freetype/internal/ftstream.h>
#include <freetype/ftsystem.h>
#include <freetype/fterrors.h>
#include <stdlib.h>

static void *Alloc(FT_Memory memory, long size) {
  (void)memory;
  return malloc((size_t)size);
}

static void *Realloc(FT_Memory memory, long cur_size, long new_size, void *block) {
  (void)memory;
  (void)cur_size;
  return realloc(block, (size_t)new_size);
}

static void Free(FT_Memory memory, void *block) {
  (void)memory;
  free(block);
}

FT_BASE_DEF(FT_Error) FT_Stream_Open(FT_Stream stream, const char *filepathname) {
  (void)filepathname;
  if (stream == NULL) return FT_THROW(Invalid_Stream_Handle);
  stream->descriptor.pointer = NULL;
  stream->pathname.pointer = NULL;
  stream->base = NULL;
  stream->size = 0;
  stream->pos = 0;
  stream->read = NULL;
  stream->close = NULL;
  return FT_THROW(Cannot_Open_Resource);
}

FT_BASE_DEF(FT_Memory) FT_New_Memory(void) {
  FT_Memory memory = (FT_Memory)malloc(sizeof(*memory));
  if (memory == NULL) return NULL;
  memory->user = NULL;
  memory->alloc = Alloc;
  memory->realloc = Realloc;
  memory->free = Free;
  return memory;
}

FT_BASE_DEF(void) FT_Done_Memory(FT_Memory memory) { free(memory); }

// The C library under the 2D stack in the images: the heap over the
// boot-services pool, abort and failed assertions stopping the machine with
// a status code, errno, the "C" locale, and the log sink that the standard
// streams write to. musl supplies the rest (uefi/stack/Musl.cmake).
#include <errno.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include "Runtime.h"
#include "efi/protocols/StatusCode.h"

namespace {

// Ahead of every block: what free and realloc need, padded so that blocks
// are 16-byte aligned as the compiler assumes (the pool promises 8).
struct HeapHeader {
  VOID *Pool;
  UINTN Size;
};
static_assert(sizeof(HeapHeader) == 16, "the header keeps blocks 16-byte aligned");
constexpr UINTN kHeapSlack = sizeof(HeapHeader) + 16;

HeapHeader *HeaderOf(VOID *Block) { return (HeapHeader *)Block - 1; }

struct LogState {
  UefiLogSink Sink;
  CHAR8 Line[256];
  UINTN Used;
};
LogState gLog;

// Status code values: a boot-service driver (software class, DXE
// boot-service driver subclass) whose operation was aborted.
constexpr EFI_STATUS_CODE_VALUE kAbortedCode = 0x03050000 | 0x00000006;

VOID ReportStop() {
  EFI_BOOT_SERVICES *Bs = gUefiRuntime.BootServices;
  if (Bs == NULL) return;
  EFI_GUID Guid = EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID;
  EFI_STATUS_CODE_PROTOCOL *StatusCode = NULL;
  if (EFI_ERROR(Bs->LocateProtocol(&Guid, NULL, (VOID **)&StatusCode)) || StatusCode == NULL ||
      StatusCode->ReportStatusCode == NULL)
    return;
  StatusCode->ReportStatusCode(EFI_ERROR_CODE | EFI_ERROR_UNRECOVERED, kAbortedCode, 0, NULL, NULL);
}

// Widens an ASCII text into Out (cut to fit).
VOID Widen(const char *Text, CHAR16 *Out, UINTN Capacity, UINTN *At) {
  for (; Text != NULL && *Text != 0 && *At + 1 < Capacity; Text++) Out[(*At)++] = (CHAR16)(UINT8)*Text;
  Out[*At] = 0;
}

}  // namespace

VOID UefiSetLogSink(UefiLogSink Sink) { gLog.Sink = Sink; }

[[noreturn]] VOID UefiStop(const CHAR16 *Message) {
  UefiLogFlush();
  ReportStop();
  UefiTrap(Message);
}

extern "C" {

int errno;
int *___errno_location(void) { return &errno; }

void *malloc(__SIZE_TYPE__ Size) {
  EFI_BOOT_SERVICES *Bs = gUefiRuntime.BootServices;
  VOID *Pool = NULL;
  if (Bs == NULL || Size > ~(UINTN)0 - kHeapSlack ||
      EFI_ERROR(Bs->AllocatePool(EfiBootServicesData, Size + kHeapSlack, &Pool)) || Pool == NULL) {
    errno = ENOMEM;
    return NULL;
  }
  UINTN Block = ((UINTN)Pool + sizeof(HeapHeader) + 15) & ~(UINTN)15;
  HeapHeader *H = HeaderOf((VOID *)Block);
  H->Pool = Pool;
  H->Size = Size;
  return (VOID *)Block;
}

void free(void *Block) {
  if (Block == NULL || gUefiRuntime.BootServices == NULL) return;
  gUefiRuntime.BootServices->FreePool(HeaderOf(Block)->Pool);
}

void *calloc(__SIZE_TYPE__ Count, __SIZE_TYPE__ Size) {
  if (Size != 0 && Count > ~(UINTN)0 / Size) {
    errno = ENOMEM;
    return NULL;
  }
  VOID *Block = malloc(Count * Size);
  if (Block != NULL) __builtin_memset(Block, 0, Count * Size);
  return Block;
}

void *realloc(void *Block, __SIZE_TYPE__ Size) {
  if (Block == NULL) return malloc(Size);
  UINTN Old = HeaderOf(Block)->Size;
  VOID *Moved = malloc(Size);
  if (Moved == NULL) return NULL;  // the old block stays as it was
  __builtin_memcpy(Moved, Block, Old < Size ? Old : Size);
  free(Block);
  return Moved;
}

void abort(void) { UefiStop(u"abort called"); }

void __x900_assert_fail(const char *Expression, const char *File, int Line) {
  CHAR16 Message[200];
  UINTN At = 0;
  Widen("assertion failed: ", Message, ARRAY_SIZE(Message), &At);
  Widen(Expression, Message, ARRAY_SIZE(Message), &At);
  Widen(" at ", Message, ARRAY_SIZE(Message), &At);
  Widen(File, Message, ARRAY_SIZE(Message), &At);
  char Number[12];
  UINTN N = sizeof(Number) - 1;
  Number[N] = 0;
  unsigned Value = Line < 0 ? 0 : (unsigned)Line;
  do {
    Number[--N] = (char)('0' + Value % 10);
    Value /= 10;
  } while (Value != 0 && N > 0);
  Widen(":", Message, ARRAY_SIZE(Message), &At);
  Widen(Number + N, Message, ARRAY_SIZE(Message), &At);
  UefiStop(Message);
}

char *getenv(const char *) { return NULL; }

struct lconv *localeconv(void) {
  static char Point[] = ".", Empty[] = "";
  static struct lconv C = {Point, Empty, Empty};
  return &C;
}

char *strerror(int Error) {
  static char Texts[][24] = {"no error", "out of memory", "invalid argument", "no such file",
                             "bad file", "out of domain", "result out of range", "unknown error"};
  switch (Error) {
    case 0: return Texts[0];
    case ENOMEM: return Texts[1];
    case EINVAL: return Texts[2];
    case ENOENT: return Texts[3];
    case EBADF: return Texts[4];
    case EDOM: return Texts[5];
    case ERANGE: return Texts[6];
    default: return Texts[7];
  }
}

int wctomb(char *Out, wchar_t Wide) {
  if (Out == NULL) return 0;
  UINT32 C = (UINT32)(UINT16)Wide;
  if (C < 0x80) {
    Out[0] = (char)C;
    return 1;
  }
  if (C < 0x800) {
    Out[0] = (char)(0xC0 | (C >> 6));
    Out[1] = (char)(0x80 | (C & 0x3F));
    return 2;
  }
  if (C >= 0xD800 && C < 0xE000) {
    errno = EILSEQ;  // a lone surrogate
    return -1;
  }
  Out[0] = (char)(0xE0 | (C >> 12));
  Out[1] = (char)(0x80 | ((C >> 6) & 0x3F));
  Out[2] = (char)(0x80 | (C & 0x3F));
  return 3;
}

void UefiLogFlush(void) {
  if (gLog.Used == 0) return;
  gLog.Line[gLog.Used] = 0;
  if (gLog.Sink != NULL) gLog.Sink(gLog.Line);
  gLog.Used = 0;
}

// Collects lines: each is handed to the sink without its line end.
void UefiLogWrite(const char *Text, __SIZE_TYPE__ Length) {
  for (UINTN I = 0; I < Length; I++) {
    if (Text[I] == '\n') {
      if (gLog.Used == 0) gLog.Line[gLog.Used++] = ' ';  // an empty line still shows
      UefiLogFlush();
      continue;
    }
    if (gLog.Used + 1 >= sizeof(gLog.Line)) UefiLogFlush();
    gLog.Line[gLog.Used++] = Text[I];
  }
}

}  // extern "C"

/* The standard streams of the firmware's C library. There are no files:
   what the libraries write to stdout or stderr (their diagnostics) goes to
   the image's log sink (UefiLogWrite), and fopen always fails. Built against
   musl's stdio internals, which its formatting functions write through. */
#include <errno.h>

#include "stdio_impl.h"

/* In platform/uefi/CRuntime.cpp. */
void UefiLogWrite(const char *text, size_t length);
void UefiLogFlush(void);

/* The streams are unbuffered: musl's formatting lends them a buffer for
   each call and hands over what it holds, then the rest. */
static size_t log_write(FILE *f, const unsigned char *data, size_t length) {
  size_t pending = (size_t)(f->wpos - f->wbase);
  if (pending != 0) UefiLogWrite((const char *)f->wbase, pending);
  if (length != 0) UefiLogWrite((const char *)data, length);
  f->wend = f->buf + f->buf_size;
  f->wpos = f->wbase = f->buf;
  return length;
}

static unsigned char out_buf[UNGET], err_buf[UNGET];
/* musl's own code names the streams by these objects. */
hidden FILE __stdout_FILE = {
    .buf = out_buf + UNGET, .buf_size = 0, .fd = 1, .flags = F_PERM | F_NORD, .lbf = -1, .write = log_write,
    .lock = -1,
};
hidden FILE __stderr_FILE = {
    .buf = err_buf + UNGET, .buf_size = 0, .fd = 2, .flags = F_PERM | F_NORD, .lbf = -1, .write = log_write,
    .lock = -1,
};
#undef stdout
#undef stderr
FILE *const stdout = &__stdout_FILE;
FILE *const stderr = &__stderr_FILE;

/* Nothing is buffered in the streams; the sink keeps a partial line. */
int fflush(FILE *f) {
  (void)f;
  UefiLogFlush();
  return 0;
}

FILE *fopen(const char *restrict name, const char *restrict mode) {
  (void)name;
  (void)mode;
  errno = ENOENT;
  return NULL;
}

int fclose(FILE *f) {
  (void)f;
  errno = EBADF;
  return EOF;
}

/* One thread: the streams need no locks. */
int __lockfile(FILE *f) {
  (void)f;
  return 0;
}
void __unlockfile(FILE *f) { (void)f; }
/* Nothing to flush when the image ends. */
void __stdio_exit_needed(void) {}

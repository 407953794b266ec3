// Windows half of the book file: 64-bit offsets through the C run time's own calls.
#include "book/book.h"

#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>

FILE *book_file_open(const char *name) {
    // Opening never waits here: a pipe without a free server instance fails at once.
    FILE *stream = fopen(name, "rb");
    if (stream == nullptr) {
        return nullptr;
    }
    // A pipe, the console or a device such as NUL opens too, but is no book.
    struct _stat64 status;
    if (_fstat64(_fileno(stream), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        fclose(stream);
        return nullptr;
    }
    return stream;
}

int64_t book_file_size(FILE *stream) {
    if (_fseeki64(stream, 0, SEEK_END) != 0) {
        return -1;
    }
    return _ftelli64(stream);
}

bool book_file_seek(FILE *stream, int64_t offset) {
    return _fseeki64(stream, offset, SEEK_SET) == 0;
}

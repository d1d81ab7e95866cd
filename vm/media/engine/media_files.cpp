/*
 * Holds the process-wide function the media engines open files with. It is plain binary-read fopen
 * until another is set, and the errno values it leaves can be turned into message text.
 */
#include "vm/media/engine/media_files.h"

#include <atomic>
#include <cerrno>

namespace {

FILE* OpenPlainFile(const char* hostPath) { return std::fopen(hostPath, "rb"); }

// Atomic, so setting and loading the pointer from different threads do not race.
std::atomic<MediaFileOpener> g_opener{OpenPlainFile};

}  // namespace

void SetMediaFileOpener(MediaFileOpener opener) { g_opener = opener != nullptr ? opener : OpenPlainFile; }

FILE* OpenMediaFile(const char* hostPath) { return g_opener.load()(hostPath); }

const char* MediaFileProblem(int error) {
  switch (error) {
    case EXDEV: return "it leads out of its storage unit";
    case EISDIR: return "it is a directory";
    case EINVAL: return "it is not a regular file";
    case EFBIG: return "it is too large";
    default: return nullptr;
  }
}

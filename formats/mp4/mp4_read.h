// Reading an MP4 file's layout through the file layer: the atoms of the top
// level up to the one after moov, and moov's children, from their headers
// alone; then whatever bytes the editor holds. The media data is never read.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "file_layer.h"
#include "mp4_atom.h"

namespace mp4 {

struct FileLayout {
    wmeditor::FileStat stat;
    std::vector<Atom> top;  // the file's atoms, up to the one after moov
    std::size_t moov = 0;   // moov's index in `top`
    std::vector<Atom> moovChildren;
    std::vector<std::uint8_t> moovHeader; // its bytes as read
};

// The last bytes read for atom headers: one page-aligned page of the file (a
// read just past a page boundary costs the system several times as much).
// Reused from file to file.
class ReadWindow {
public:
    static constexpr std::size_t kBytes = 4096;
    // The bytes from `offset` on that the window holds, or null.
    const std::uint8_t* Holds(std::uint64_t offset, std::size_t size) const;
    // Reads the page at `offset` into the window, no further than `fileSize`
    // (so that a read at the end takes no second read to meet it); *have is
    // how many came.
    HRESULT Fill(wmeditor::FileLayer& layer, wmeditor::FileHandle handle, std::uint64_t offset,
                 std::uint64_t fileSize, std::size_t* have);
    void Forget() { have_ = 0; }

private:
    std::vector<std::uint8_t> buffer_;
    std::uint8_t* page_ = nullptr;
    std::uint64_t start_ = 0;
    std::size_t have_ = 0;
};

// Reads the layout of the open file whose state `stat` gives. WMED_E_NOT_ASF
// for a file that does not begin as an MP4 file does (an ftyp atom, or for
// older files moov, mdat, free, skip or wide, with moov found after it),
// WMED_E_DAMAGED for one that begins so but whose atoms run past the file,
// WMED_E_LIMIT past the limits, WMED_E_CANNOT_READ with the cause for a
// failed read.
HRESULT ReadLayout(wmeditor::FileLayer& layer, wmeditor::FileHandle handle,
                   const wmeditor::FileStat& stat, ReadWindow* window, FileLayout* layout);

// Reads the `size` bytes at `offset` into `out`, from `window` where it holds
// them: WMED_E_CANNOT_READ (with the cause) unless every byte comes.
HRESULT ReadBytes(wmeditor::FileLayer& layer, wmeditor::FileHandle handle,
                  const ReadWindow& window, std::uint64_t offset, std::size_t size,
                  std::vector<std::uint8_t>* out);

} // namespace mp4

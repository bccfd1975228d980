// The names a drop brings, served by DragQueryFileW and DragFinish.
#include "drop_files.h"

#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>

#include "native_name.h"

namespace {

// The object behind an HDROP: NewDropHandle allocates it, DragQueryFileW reads it through DropOf,
// and DragFinish deletes it, after which the handle must not be used.
struct DropHandle {
    std::vector<std::u16string> names;
};

DropHandle* DropOf(HDROP drop) { return reinterpret_cast<DropHandle*>(drop); }

bool IsLocalFile(const QUrl& url) {
    if (!url.isValid() || url.scheme() != QStringLiteral("file")) return false;
    const QString host = url.host();
    // An empty host, localhost and this machine's own name count as local. QUrl gives hosts in
    // lower case, so the machine's name is compared without regard to case.
    if (!host.isEmpty() && host != QStringLiteral("localhost") &&
        host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return false;
    return url.path().startsWith(u'/');
}

// The path's bytes as the file system has them: percent-decoded once, so that
// a name holding "%41" stays "%41".
std::string PathBytes(const QUrl& url) {
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing, and an escaped byte that
    // is not UTF-8, such as %FF, still comes out as 0xFF.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

bool DroppedFileNames(const QMimeData* mime, std::vector<std::u16string>* names) {
    names->clear();
    if (!mime || !mime->hasUrls()) return false;
    const QList<QUrl> urls = mime->urls();
    if (urls.isEmpty() || !std::all_of(urls.begin(), urls.end(), IsLocalFile)) return false;
    for (const QUrl& url : urls) names->push_back(NativeNameToUtf16(PathBytes(url)));
    return true;
}

HDROP NewDropHandle(std::vector<std::u16string> names) {
    return reinterpret_cast<HDROP>(new DropHandle{std::move(names)});
}

UINT WINAPI DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT bufferUnits) {
    const DropHandle* handle = DropOf(drop);
    if (!handle) return 0;
    // This index asks for the count, so it must be tested before the range check, which would
    // answer 0.
    if (index == 0xFFFFFFFF) return static_cast<UINT>(handle->names.size());
    if (index >= handle->names.size()) return 0;
    const std::u16string& name = handle->names[index];
    if (!buffer) return static_cast<UINT>(name.size());
    if (bufferUnits == 0) return 0;
    // One unit is kept for the terminator: "readme" into 4 units gives "rea" and returns 3. The
    // zero test above keeps the subtraction from wrapping.
    const std::size_t units = std::min<std::size_t>(name.size(), bufferUnits - 1);
    std::copy_n(name.data(), units, buffer);
    buffer[units] = 0;
    return static_cast<UINT>(units);
}

void WINAPI DragFinish(HDROP drop) { delete DropOf(drop); }

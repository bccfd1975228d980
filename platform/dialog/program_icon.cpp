// The program's window icon, made from the PNGs embedded in the program.
#include "program_icon.h"

#include <QPixmap>

#include "icon_images.h"

QIcon ProgramIcon() {
    QIcon icon;
    for (std::size_t i = 0; i < kIconImageCount; ++i) {
        QPixmap image;
        if (image.loadFromData(kIconImages[i].png, static_cast<uint>(kIconImages[i].length), "PNG"))
            icon.addPixmap(image);
    }
    return icon;
}

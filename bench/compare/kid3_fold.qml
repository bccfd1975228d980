// The kid3-cli contender: run as `kid3-cli -c "execute @qml kid3_fold.qml" FOLDER`.
// For each file of the folder it folds the title, album and album artist of
// the file's tag (for ASF: Title, WM/AlbumTitle, WM/AlbumArtist), sets only
// the values that change, and at the end saves the files that changed.
//
// It walks the folder with app.firstFile()/app.nextFile() in one loop. Kid3's
// own example scripts wait 1 ms on a timer between files, and selecting each
// file of a long list by its path takes time that grows with the list
// (1,000 files: 44 s), so both are avoided to give kid3 its best time.
import Kid3 1.1

Kid3Script {
  onRun: {
    var names = ["title", "album", "albumartist"]

    function fold(text) {
      return text.replace(/[\uff01-\uff5d\u3000]/g, function(c) {
        return c === "\u3000" ? " " : String.fromCharCode(c.charCodeAt(0) - 0xfee0)
      })
    }

    var more = app.firstFile()
    while (more) {
      for (var i = 0; i < names.length; ++i) {
        var old = app.getFrame(tagv2, names[i])
        var folded = fold(old)
        if (folded !== old) {
          app.setFrame(tagv2, names[i], folded)
        }
      }
      more = app.nextFile()
    }
    var errors = app.saveDirectory()
    if (errors.length > 0) {
      console.log("not saved: " + errors)
    }
    Qt.quit()
  }
}

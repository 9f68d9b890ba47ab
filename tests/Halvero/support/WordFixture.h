#pragma once

#include "text/WordTagger.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A dictionary of a dozen words, so tests of word cuts and keywords read
// the same table wherever they run. Its frequencies sum to 791.
struct WordFixture {
    QTemporaryDir dir;
    std::unique_ptr<halvero::WordTagger> tagger;

    WordFixture()
    {
        const QString path = dir.filePath(QStringLiteral("dict.txt"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("项目 100 n\n项目管理 10 n\n管理 50 vn\n周报 20 n\n草稿 20 n\n会议 30 n\n看板 5 n\n"
                       "的 500 uj\n本周 10 t\n需求 40 v\n甲乙丙丁戊己庚辛壬癸子丑寅 1 n\n猫 3 n\n"
                       "\xF0\xA0\x80\x80\xF0\xA0\x80\x81 2 n\n");
        file.close();
        tagger = std::make_unique<halvero::WordTagger>(path);
    }
};

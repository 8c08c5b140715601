#include "PseudoTerminal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// An emulator is often started with --link at a path under /dev: it may replace a link an earlier run left
// there, but never a file or device node that is something else.
TEST(PseudoTerminal, LinkReplacesOnlyAnEarlierLinkAndGoesWithTheTerminal) {
    QTemporaryDir dir;
    const QString regular = dir.filePath("ttyUSB0");
    QFile file(regular);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString link = dir.filePath("ttyACM0");
    ASSERT_TRUE(QFile::link(regular, link));
    {
        PseudoTerminal pty;
        EXPECT_FALSE(pty.makeLink(regular));
        EXPECT_FALSE(QFileInfo(regular).isSymLink());
        ASSERT_TRUE(pty.makeLink(link));
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), pty.slavePath());
    }
    EXPECT_FALSE(QFileInfo::exists(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(regular));
}

} // namespace

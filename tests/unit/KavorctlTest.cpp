// kavorctl's file commands, run as the built program the way a script runs it.
#include "KavorctlFixture.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Fixture for the file commands. Each test gets a fresh KavorctlFixture with its own empty
// temporary folder, so files made in one test never reach another.
class Kavorctl : public KavorctlFixture {
protected:
    // A second-generation configuration with values of every kind, levels, a value ending in a no-break
    // space (a character of the value, not a blank) and a Cyrillic text.
    void makeSecondGeneration(const QString& name) {
        EXPECT_EQ(ok({"new", "--generation", "2", "-o", name}), QString());
        // Values may be given as stored codes or as captions ("Да", "Не передавать"), and export
        // writes the codes: M06-1=Да comes out as 0M06-1=1. A suffix :N sets the level, so
        // M06-3=1:2 exports as 2M06-3=1, while M20=24 keeps level 0.
        EXPECT_EQ(ok({"set", name, "M06-1=Да", "M06-3=1:2", "M20=24", "P20=84951234567:1", "S03=10.0.0.1", "I01=12AB",
                      "G01=логин\u00A0", "G03=internet.ru:1", "M23-2=Не передавать"}),
                  QString());
    }
};

TEST_F(Kavorctl, ExportImportExportGivesTheSameTextAndTheSameFile) {
    makeSecondGeneration("two.kcf");
    // Fixing with a password turns the header line into "fixed 1" and puts the password into the
    // export in plain text, as the header check below expects.
    EXPECT_EQ(ok({"fix", "two.kcf", "--password", "тайна 1"}), QString());
    EXPECT_EQ(ok({"new", "--generation", "1", "-o", "one.kcf"}), QString());
    EXPECT_EQ(ok({"set", "one.kcf", "$01=3", "$11=84951234567:2", "$28=$.ru", "$21=Привязан, нельзя сбросить"}),
              QString());

    // Each file is exported, rebuilt by importing that text from standard input ("-"), and
    // exported again. Both the text and the bytes of the rebuilt file must match, so a file
    // depends only on its exported text.
    for (const QString name : {"two.kcf", "one.kcf"}) {
        SCOPED_TRACE(name.toStdString());
        const QString text = ok({"export", name});
        ASSERT_FALSE(text.isEmpty());
        const QString copy = "copy-" + name;
        EXPECT_EQ(ok({"import", "-", "-o", copy}, text.toUtf8()), QString());
        EXPECT_EQ(ok({"export", copy}), text);
        EXPECT_EQ(bytes(copy), bytes(name));
        // The same through files.
        const QString textFile = name + ".txt";
        const QString copy2 = "copy2-" + name;
        // With -o the text goes to the file and nothing goes to standard output. The file then
        // holds the same text as UTF-8.
        EXPECT_EQ(ok({"export", name, "-o", textFile}), QString());
        EXPECT_EQ(QString::fromUtf8(bytes(textFile)), text);
        EXPECT_EQ(ok({"import", textFile, "-o", copy2}), QString());
        EXPECT_EQ(bytes(copy2), bytes(name));
    }

    const QString text = ok({"export", "two.kcf"});
    // Header lines come in a fixed order (generation, fixed, password). Parameter lines follow as
    // LEVEL CODE=VALUE, with the level as a single digit before the code.
    EXPECT_TRUE(text.startsWith("generation 2\nfixed 1\npassword тайна 1\n0M06-1=1\n")) << text.toStdString();
    // A second-generation value never set, such as M02, is written as a single space after '=',
    // which keeps it apart from a value that really is empty. The trailing no-break space of G01
    // survives as a character of the value.
    for (const char* line :
         {"\n2M06-3=1\n", "\n1P20=84951234567\n", "\n0G01=логин\u00A0\n", "\n0M23-2=1\n", "\n0M02= \n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
    EXPECT_FALSE(text.contains("#A")) << "values that come only from a device are not exported";
}

TEST_F(Kavorctl, ShowListsTheHeaderThenEveryParameterWithItsCaption) {
    makeSecondGeneration("two.kcf");
    const QStringList lines = ok({"show", "two.kcf"}).split('\n', Qt::SkipEmptyParts);
    // Three header lines, then one line per second-generation parameter, 51 in all. This count
    // includes device-read ones such as #L, which export leaves out.
    ASSERT_EQ(lines.size(), 3 + 51);
    // Parameter lines hold level, code, value and caption, separated by tabs. Here the password
    // line shows only yes or no, never the password.
    EXPECT_EQ(lines.mid(0, 4),
              QStringList({"generation 2", "fixed 0", "password no", "0\tM06-1\t1\tПередавать по ГТС"}));
    EXPECT_TRUE(lines.contains("1\tP20\t84951234567\tТелефон ПЦО 1"));
    EXPECT_TRUE(lines.contains("0\tM20\t24\tПериод тестовых сообщений (ч)"));
    // A value not set shows as an empty field here, not as the single space that export writes.
    EXPECT_TRUE(lines.contains("0\tM02\t\tПередавать на второй пульт"));
    EXPECT_EQ(lines.last(), "0\t#L\t\tТекущий уровень GSM (0..32)");
}

TEST_F(Kavorctl, SetChangesOnlyWhatItNames) {
    makeSecondGeneration("two.kcf");
    const QString before = ok({"export", "two.kcf"});
    // P20=:0 empties the phone and lowers its level to 0. G03=a:1:2 splits only at the last colon,
    // so the value keeps "a:1" and the level becomes 2. The N04 caption is stored as its code 1.
    EXPECT_EQ(ok({"set", "two.kcf", "M20=12", "P20=:0", "G03=a:1:2", "N04=Получать от DHCP"}), QString());
    QString expected = before;
    // Only the four named lines may change. Every other line of the export, header included, must
    // stay exactly as before.
    expected.replace("\n0M20=24\n", "\n0M20=12\n")
        .replace("\n1P20=84951234567\n", "\n0P20=\n")
        .replace("\n1G03=internet.ru\n", "\n2G03=a:1\n")
        .replace("\n0N04= \n", "\n0N04=1\n");
    EXPECT_EQ(ok({"export", "two.kcf"}), expected);
}

TEST_F(Kavorctl, SetRefusingAnyValueLeavesTheFileAsItWas) {
    makeSecondGeneration("two.kcf");
    makeSecondGeneration("fixed.kcf");
    EXPECT_EQ(ok({"fix", "fixed.kcf", "--password", "pw"}), QString());
    // Each case gives the file, the assignments of one set call, and the message expected after
    // the file name on standard error.
    const struct {
        const char* file;
        QStringList assignments;
        const char* message;
    } cases[] = {
        {"two.kcf", {"M20=100"}, "Недопустимое значение параметра 'Период тестовых сообщений (ч)'"},
        {"two.kcf", {"M20=5", "P10=8(495)"}, "Недопустимое значение параметра 'Префикс ГТС'"},
        {"two.kcf", {"S03=10.0.0"}, "Недопустимое значение параметра 'Сервер GPRS 1'"},
        {"two.kcf", {"I01=123"}, "Недопустимое значение параметра 'Собственный идентификатор'"},
        {"two.kcf", {"M06-1=Может быть"}, "Недопустимое значение параметра 'Передавать по ГТС'"},
        {"two.kcf", {"G04=12345"}, "Недопустимое значение параметра 'PIN код'"},
        {"two.kcf", {"M20=5:3"}, "Недопустимый уровень доступа параметра 'Период тестовых сообщений (ч)'"},
        {"two.kcf", {"M06=1"}, "Неизвестный параметр M06"},
        {"two.kcf", {"m20=5"}, "Неизвестный параметр m20"},
        {"two.kcf", {"$01=5"}, "Неизвестный параметр $01"},
        {"two.kcf", {"#B=5"}, "Параметр 'Текущий баланс (р)' только считывается с устройства"},
        {"fixed.kcf", {"M20=5", "P20=123"}, "Конфигурация зафиксирована: параметр 'Телефон ПЦО 1' изменить нельзя"},
        {"fixed.kcf",
         {"M20=5:1"},
         "Конфигурация зафиксирована: уровень доступа параметра 'Период тестовых сообщений (ч)' изменить нельзя"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignments.join(' ').toStdString());
        const QByteArray before = bytes(c.file);
        // Codes are case-sensitive, so m20 is unknown. A code of the other generation ($01) is
        // unknown too, and so is M06 alone, since only its numbered parts exist. Device-read codes
        // such as #B are refused by their caption.
        const Outcome run = kavorctl(QStringList{"set", c.file} + c.assignments);
        EXPECT_EQ(run.status, 1);
        // A refusal exits with status 1 and writes two lines to standard error: the file name,
        // then the message.
        EXPECT_EQ(run.err, QString("%1\n%2\n").arg(c.file, QString::fromUtf8(c.message)));
        EXPECT_EQ(run.out, QString());
        // The file must stay unchanged even when an earlier assignment of the same call, such as
        // M20=5 before P10, was valid. So set writes nothing unless every assignment passes.
        EXPECT_EQ(bytes(c.file), before);
    }

    // In a fixed configuration the editable values still change, and a level given as it stands is no change.
    EXPECT_EQ(ok({"set", "fixed.kcf", "M20=5:0", "P20=84951234567:1"}), QString());
    // M20 went from 24 to 5 at its unchanged level 0, and P20 was given its existing level 1.
    // Neither counts as a locked change.
    EXPECT_TRUE(ok({"export", "fixed.kcf"}).contains("\n0M20=5\n"));
}

// As in the window, a second-generation value may be left blank: it is kept as not set yet. A first-generation
// value never is.
TEST_F(Kavorctl, SetAndImportKeepSecondGenerationValuesNotSet) {
    makeSecondGeneration("two.kcf");
    // An empty value before the colon keeps the parameter not set. I01=:1 keeps the identifier
    // empty and changes only its level.
    EXPECT_EQ(ok({"set", "two.kcf", "M20=", "I01=:1"}), QString());
    // Import takes the same blank form: "0M20=" with nothing after '=' is accepted and stored as
    // not set.
    EXPECT_EQ(ok({"import", "-", "-o", "imported.kcf"}, "generation 2\n0M20=\n1I01=\n"), QString());
    for (const char* file : {"two.kcf", "imported.kcf"}) {
        SCOPED_TRACE(file);
        const QString text = ok({"export", file});
        // Whether it came through set or through import, the unset M20 comes back out as a single
        // space.
        EXPECT_TRUE(text.contains("\n0M20= \n")) << text.toStdString();
        EXPECT_TRUE(text.contains("\n1I01=\n")) << text.toStdString(); // an empty identifier was always valid
    }

    EXPECT_EQ(ok({"new", "--generation", "1", "-o", "one.kcf"}), QString());
    const QByteArray before = bytes("one.kcf");
    // For the first generation the blank form is refused with the invalid-value message, and
    // one.kcf keeps the bytes new wrote.
    const Outcome run = kavorctl({"set", "one.kcf", "$01="});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, QString("one.kcf\nНедопустимое значение параметра 'Попыток связи по ГТС'\n"));
    EXPECT_EQ(bytes("one.kcf"), before);
}

TEST_F(Kavorctl, DiffListsWhatDiffersAndNothingForTheSameFile) {
    makeSecondGeneration("a.kcf");
    // A file compared with itself prints nothing, with status 0 and an empty standard error.
    EXPECT_EQ(ok({"diff", "a.kcf", "a.kcf"}), QString());

    // b.kcf starts as a byte copy of a.kcf, so every diff line below comes from the set and fix
    // that follow.
    QFile::copy(path("a.kcf"), path("b.kcf"));
    EXPECT_EQ(ok({"set", "b.kcf", "M20=12", "P20=84951234567:0"}), QString());
    EXPECT_EQ(ok({"fix", "b.kcf", "--password", "pw"}), QString());
    // Differing lines come in pairs, '-' for the first file and then '+' for the second: header
    // lines first, then parameters in show format. The password, which a.kcf lacks, appears only
    // as a '+' line carrying its text.
    EXPECT_EQ(ok({"diff", "a.kcf", "b.kcf"}), QString("-fixed 0\n"
                                                      "+fixed 1\n"
                                                      "+password pw\n"
                                                      "-0\tM20\t24\tПериод тестовых сообщений (ч)\n"
                                                      "+0\tM20\t12\tПериод тестовых сообщений (ч)\n"
                                                      "-1\tP20\t84951234567\tТелефон ПЦО 1\n"
                                                      "+0\tP20\t84951234567\tТелефон ПЦО 1\n"));

    // Across generations the shared parameters are compared and the others listed on their side.
    EXPECT_EQ(ok({"new", "--generation", "1", "-o", "one.kcf"}), QString());
    // Across generations the generation lines differ first. Parameters only the first generation
    // has, such as $01 at its default 6, are then listed with '-'.
    const QStringList lines = ok({"diff", "one.kcf", "a.kcf"}).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.mid(0, 3), QStringList({"-generation 1", "+generation 2", "-0\t$01\t6\tПопыток связи по ГТС"}));
    EXPECT_TRUE(lines.contains("+0\tM06-1\t1\tПередавать по ГТС"));
    // I01 exists only in the second generation, so it can show only on the '+' side.
    EXPECT_FALSE(lines.contains("-0\tI01\t\tСобственный идентификатор")) << "only a.kcf sets I01";
    EXPECT_TRUE(lines.contains("+0\tI01\t12AB\tСобственный идентификатор"));
}

TEST_F(Kavorctl, ImportRefusesABadTextNamingTheLineAndWritesNothing) {
    write("old.kcf", "keep");
    const struct {
        QByteArray text;
        const char* message;
    } cases[] = {
        {"", "Нет строки \"generation 1\" или \"generation 2\""},
        {"fixed 0\n", "Строка 1: ожидается \"generation 1\" или \"generation 2\""},
        {"generation 3\n", "Строка 1: ожидается \"generation 1\" или \"generation 2\""},
        {"generation 2\r\n\r\n3M20=5\r\n", "Строка 3: Неверный формат строки"},
        {"generation 2\n0M20\n", "Строка 2: Неверный формат строки"},
        {"generation 2\nfixed 2\n", "Строка 2: Неверный формат строки"},
        {"generation 2\n0$01=5\n", "Строка 2: Неизвестный параметр $01"},
        {"generation 2\n0M2=5\n", "Строка 2: Неизвестный параметр M2"},
        {"generation 2\n0#A=10.0.0.1\n", "Строка 2: Параметр 'Текущий IP адрес' только считывается с устройства"},
        {"generation 1\n0$01=256\n", "Строка 2: Недопустимое значение параметра 'Попыток связи по ГТС'"},
        {"generation 1\n0$01=\n", "Строка 2: Недопустимое значение параметра 'Попыток связи по ГТС'"},
        {"generation 2\npassword 0123456789abcdef\n", "Строка 2: Пароль не может быть длиннее 15 символов"},
        {"generation 2\n0G01=\xff\n", "Текст не в кодировке UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        write("text.txt", c.text);
        // Both a new output name and an existing file are tried. Afterwards the new one must not
        // exist and the existing one must still hold "keep".
        for (const QString output : {"new.kcf", "old.kcf"}) {
            const Outcome run = kavorctl({"import", "text.txt", "-o", output});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, QString::fromUtf8("text.txt\n%1\n").arg(QString::fromUtf8(c.message)));
            EXPECT_EQ(run.out, QString());
        }
        EXPECT_FALSE(QFile::exists(path("new.kcf")));
        EXPECT_EQ(bytes("old.kcf"), QByteArray("keep"));
    }
}

TEST_F(Kavorctl, ImportTakesWhatATextLeavesOutFromANewConfiguration) {
    EXPECT_EQ(ok({"new", "--generation", "1", "-o", "one.kcf"}), QString());
    // The text gives only $01, at level 2. Every other parameter takes the value of a new
    // first-generation configuration, so the diff shows only $01 going from 6 at level 0 to 3 at
    // level 2.
    EXPECT_EQ(ok({"import", "-", "-o", "partial.kcf"}, "generation 1\n2$01=3\n"), QString());
    EXPECT_EQ(ok({"diff", "one.kcf", "partial.kcf"}), QString("-0\t$01\t6\tПопыток связи по ГТС\n"
                                                              "+2\t$01\t3\tПопыток связи по ГТС\n"));
}

TEST_F(Kavorctl, AConfigurationFixedWithAPasswordIsNeverUnfixedWithoutIt) {
    makeSecondGeneration("fixed.kcf");
    EXPECT_EQ(ok({"fix", "fixed.kcf", "--password", "pw"}), QString());
    // The fixed bytes and export are kept so each refusal below can be checked for leaving the
    // file as it was, and so the text can be imported again later.
    const QByteArray fixedBytes = bytes("fixed.kcf");
    const QString fixedText = ok({"export", "fixed.kcf"});
    QString unfixedText = fixedText;
    // The same configuration marked "fixed 0", used to try replacing the fixed file with an
    // unfixed one.
    unfixedText.replace("fixed 1", "fixed 0");
    const QString replaceRefused = "Конфигурация в файле зафиксирована паролем; заменить ее можно только с ключом "
                                   "--password";

    // The password check is case-sensitive (PW against pw). Replacing a fixed file with new or
    // with an unfixed import is refused even when a --password is given that does not match.
    const struct {
        QStringList arguments;
        QByteArray input;
        QString message;
    } refused[] = {
        {{"unfix", "fixed.kcf"}, {}, "Конфигурация зафиксирована паролем; укажите его ключом --password"},
        {{"unfix", "fixed.kcf", "--password", "PW"}, {}, "Неверный пароль конфигурации"},
        {{"fix", "fixed.kcf", "--password", "new"},
         {},
         "Конфигурация уже зафиксирована; чтобы сменить пароль, "
         "расфиксируйте ее"},
        {{"new", "--generation", "2", "-o", "fixed.kcf"}, {}, replaceRefused},
        {{"import", "-", "-o", "fixed.kcf"}, unfixedText.toUtf8(), replaceRefused},
        {{"import", "-", "-o", "fixed.kcf", "--password", "pw2"}, unfixedText.toUtf8(), replaceRefused},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome run = kavorctl(c.arguments, c.input);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "fixed.kcf\n" + c.message + "\n");
        // Every refusal exits with status 1 and leaves the fixed file byte for byte as it was.
        EXPECT_EQ(bytes("fixed.kcf"), fixedBytes);
    }

    // The same fixed configuration may replace it, and the password opens it.
    EXPECT_EQ(ok({"import", "-", "-o", "fixed.kcf"}, fixedText.toUtf8()), QString());
    // Replacing the file with its own fixed text is allowed and writes the very same bytes.
    EXPECT_EQ(bytes("fixed.kcf"), fixedBytes);
    EXPECT_EQ(ok({"unfix", "fixed.kcf", "--password", "pw"}), QString());
    // Once unfixed, the configuration still keeps its password, which show reports as yes.
    EXPECT_TRUE(ok({"show", "fixed.kcf"}).startsWith("generation 2\nfixed 0\npassword yes\n"));
    // Fixing again keeps the password the configuration has.
    EXPECT_EQ(ok({"fix", "fixed.kcf"}), QString());
    // fix without --password reuses the kept password, so the bytes equal those the first fix
    // wrote.
    EXPECT_EQ(bytes("fixed.kcf"), fixedBytes);
    // With the matching --password an unfixed text may replace the fixed file, and its export then
    // equals that text.
    EXPECT_EQ(ok({"import", "-", "-o", "fixed.kcf", "--password", "pw"}, unfixedText.toUtf8()), QString());
    EXPECT_EQ(ok({"export", "fixed.kcf"}), unfixedText);
}

TEST_F(Kavorctl, ADamagedFileIsNamedAndNothingIsWritten) {
    makeSecondGeneration("a.kcf");
    QByteArray damaged = bytes("a.kcf");
    // XOR with 0x55 flips four bits of the last byte, so the file surely differs from what was
    // written.
    damaged[damaged.size() - 1] = char(damaged.back() ^ 0x55);
    write("a.kcf", damaged);
    const QString message = "a.kcf\nФайл конфигурации поврежден\n";
    // Each command, whether it reads, exports to another file, rewrites, compares or fixes, stops
    // at the damage with status 1, the file name and the same message.
    for (const QStringList& arguments : {QStringList{"show", "a.kcf"},
                                         {"export", "a.kcf", "-o", "out.txt"},
                                         {"set", "a.kcf", "M20=5"},
                                         {"diff", "a.kcf", "a.kcf"},
                                         {"fix", "a.kcf"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Outcome run = kavorctl(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(run.out, QString());
    }
    // Nothing is written: the damaged file keeps its bytes and the export target is never created.
    EXPECT_EQ(bytes("a.kcf"), damaged);
    EXPECT_FALSE(QFile::exists(path("out.txt")));
}

TEST_F(Kavorctl, WrongUsageEndsWithStatusTwoAndAUsageLine) {
    makeSecondGeneration("a.kcf");
    const QByteArray before = bytes("a.kcf");
    // Each case gives the arguments, the message, and a piece of usage text that must follow the
    // "Использование:" line. Without a known command, the usage shown still contains the show
    // line.
    const struct {
        QStringList arguments;
        const char* message;
        const char* usage;
    } cases[] = {
        {{}, "Не указана команда", "  kavorctl show FILE.kcf\n"},
        {{"frob"}, "Неизвестная команда frob", "  kavorctl show FILE.kcf\n"},
        {{"show"}, "Не хватает аргументов", "  kavorctl show FILE.kcf\n"},
        {{"show", "a.kcf", "b.kcf"}, "Лишний аргумент b.kcf", "  kavorctl show FILE.kcf\n"},
        {{"show", "a.kcf", "--bogus"}, "Неизвестный ключ --bogus", "  kavorctl show FILE.kcf\n"},
        {{"export", "a.kcf", "-o"}, "Не указано значение ключа -o", "  kavorctl export FILE.kcf [-o OUT]\n"},
        {{"export", "a.kcf", "-o", "x", "-o", "y"}, "Ключ -o указан дважды", "  kavorctl export FILE.kcf [-o OUT]\n"},
        {{"import", "t.txt"}, "Не указан ключ -o", "  kavorctl import TEXT -o FILE.kcf [--password PASSWORD]\n"},
        {{"new", "-o", "x.kcf"}, "Не указан ключ --generation", "  kavorctl new --generation 1|2 -o FILE.kcf"},
        {{"new", "--generation=3", "-o", "x.kcf"}, "Поколение устройства: 1 или 2", "  kavorctl new --generation"},
        {{"set", "a.kcf"}, "Не хватает аргументов", "  kavorctl set FILE.kcf CODE=VALUE[:LEVEL] ...\n"},
        {{"set", "a.kcf", "M20=5", "M20"}, "Ожидается КОД=ЗНАЧЕНИЕ: M20", "  kavorctl set FILE.kcf CODE="},
        {{"diff", "a.kcf"}, "Не хватает аргументов", "  kavorctl diff A.kcf B.kcf\n"},
        {{"unfix", "a.kcf", "--password"}, "Не указано значение ключа --password", "  kavorctl unfix FILE.kcf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome run = kavorctl(c.arguments);
        // Wrong usage exits with status 2, unlike the status 1 used for refused content.
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.startsWith(QString::fromUtf8(c.message) + "\nИспользование:\n")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.usage))) << run.err.toStdString();
        EXPECT_EQ(run.out, QString());
    }
    // Usage is checked before any file is touched: a.kcf keeps its bytes and the x.kcf of the new
    // cases is never created.
    EXPECT_EQ(bytes("a.kcf"), before);
    EXPECT_FALSE(QFile::exists(path("x.kcf")));
}

TEST_F(Kavorctl, EveryCommandHasItsHelp) {
    const QString all = ok({"--help"});
    // Each command needs its own line in the general help and its own help page.
    for (const QString command :
         {"show", "export", "import", "new", "set", "diff", "fix", "unfix", "device", "avr", "firmware", "backups"}) {
        SCOPED_TRACE(command.toStdString());
        EXPECT_TRUE(all.contains("\n  kavorctl " + command + " "));
        const QString help = ok({command, "--help"});
        EXPECT_TRUE(help.startsWith("Использование:\n  kavorctl " + command + " ")) << help.toStdString();
        // -h after a positional argument still prints exactly that command's help, with status 0
        // and an empty standard error.
        EXPECT_EQ(ok({command, "x", "-h"}), help);
    }
}

} // namespace

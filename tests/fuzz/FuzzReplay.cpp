// Runs a fuzz target over the files of its corpus, once each, without the fuzzing
// engine: the way the test suite replays the checked-in corpus in every build.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList files;
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
        const QFileInfo info(argument);
        if (info.isDir()) {
            for (const QString& name : QDir(argument).entryList(QDir::Files, QDir::Name))
                files.append(QDir(argument).filePath(name));
        } else {
            files.append(argument);
        }
    }
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "cannot read " << path << '\n';
            return 1;
        }
        const QByteArray bytes = file.readAll();
        LLVMFuzzerTestOneInput(
            reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size()));
    }
    QTextStream(stdout) << files.size() << " inputs replayed\n";
    return files.isEmpty() ? 1 : 0;
}

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Large dictionaries made for measuring `--check-dic`, and the program run on one with its
// peak memory taken from the kernel's own account of the child (wait4).
namespace CheckDicRun {

struct Outcome
{
    int exitCode = -1;
    long peakKiB = -1; // the child's maximum resident set
    double seconds = 0;
    QByteArray output; // standard output
};

// `program --check-dic file`, its standard output written into outputPath.
inline Outcome run(const QString& program, const QString& file, const QString& outputPath)
{
    Outcome outcome;
    const QByteArray programPath = QFile::encodeName(program);
    const QByteArray filePath = QFile::encodeName(file);
    const QByteArray output = QFile::encodeName(outputPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, STDOUT_FILENO, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv { const_cast<char*>(programPath.constData()), const_cast<char*>("--check-dic"),
        const_cast<char*>(filePath.constData()), nullptr };
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, programPath.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return outcome;
    int status = 0;
    rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.peakKiB = usage.ru_maxrss;
    QFile written(outputPath);
    if (written.open(QIODevice::ReadOnly))
        outcome.output = written.readAll();
    return outcome;
}

enum class Content {
    DistinctNumbers, // 0, 1, 2 … one a line: the most distinct words a size holds in plain text
    OneWordRepeated, // «кот» on every line
    Utf16Cyrillic, // distinct Russian words of eight letters, UTF-16LE with its mark
};

// A file of about `size` bytes, whole lines only; false when it cannot be written.
inline bool write(const QString& path, qint64 size, Content content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    qint64 written = 0;
    quint64 n = 0;
    const auto flush = [&] {
        written += file.write(chunk);
        chunk.clear();
    };
    if (content == Content::Utf16Cyrillic)
        chunk += QByteArray("\xFF\xFE", 2);
    while (written + chunk.size() < size) {
        QByteArray line;
        switch (content) {
        case Content::DistinctNumbers:
            line = QByteArray::number(n) + '\n';
            break;
        case Content::OneWordRepeated:
            line = QByteArray("\xD0\xBA\xD0\xBE\xD1\x82\n");
            break;
        case Content::Utf16Cyrillic: {
            quint64 rest = n;
            for (int i = 0; i < 8; ++i, rest /= 32) {
                const char16_t letter = char16_t(u'а' + rest % 32);
                line += char(letter & 0xFF);
                line += char(letter >> 8);
            }
            line += QByteArray("\n\0", 2);
            break;
        }
        }
        if (written + chunk.size() + line.size() > size)
            break;
        chunk += line;
        ++n;
        if (chunk.size() >= (1 << 20))
            flush();
    }
    flush();
    return file.error() == QFileDevice::NoError;
}

} // namespace CheckDicRun

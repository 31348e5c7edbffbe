#include "textfile.hpp"

namespace tvx {

namespace {

// A file of a file system on its own: it takes its name when committed.
class LoneFile final : public OutFile {
public:
    LoneFile(FileSystem& fs, std::unique_ptr<TempFile> file) : fs_(fs), file_(std::move(file)) {}
    void write(std::string_view bytes) override { file_->write(bytes); }
    void commit() override
    {
        file_->close();
        fs_.put_in_place({file_.get()});
    }

private:
    FileSystem& fs_;
    std::unique_ptr<TempFile> file_;
};

// A file of a set of outputs: its temporary file belongs to the set.
class SetFile final : public OutFile {
public:
    SetFile(TempFile& file, bool& complete) : file_(file), complete_(complete) {}
    void write(std::string_view bytes) override { file_.write(bytes); }
    void commit() override
    {
        file_.close();
        complete_ = true;
    }

private:
    TempFile& file_;
    bool& complete_;
};

}  // namespace

std::unique_ptr<OutFile> FileSystem::create(const std::string& name)
{
    return std::make_unique<LoneFile>(*this, create_temp(name));
}

std::unique_ptr<OutFile> Outputs::create(const std::string& name)
{
    files_.push_back(std::make_unique<Pending>());
    Pending& p = *files_.back();
    p.file = fs_.create_temp(name);
    return std::make_unique<SetFile>(*p.file, p.complete);
}

void Outputs::commit()
{
    std::vector<TempFile*> complete;
    complete.reserve(files_.size());
    for (const std::unique_ptr<Pending>& p : files_)
        if (p->complete) complete.push_back(p->file.get());
    fs_.put_in_place(complete);
    files_.clear();
}

}  // namespace tvx

// Documents for the tests of the document file, the pages and the view:
// fresh definition stores, documents built from the object model, and their
// text through memory and file streams.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/file_stream.h"
#include "core/memory_stream.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/format/definitions.h"
#include "drawing/model/named_store.h"
#include "editing/document/doc_info.h"
#include "editing/tests/support/editing_test.h"

// The bytes of a file of editing/tests/data/ (empty when it is missing).
inline std::string DocumentGolden(const std::string& name) {
    std::ifstream in(std::string(KESTRIN_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The document's file text.
inline std::string DocumentText(DocInfo& document) {
    RMemoryStream s;
    document.Write(s);
    return s.Text();
}

// Reads the bytes (which may hold NUL bytes) into the document; answers
// what the read raised.
inline std::optional<std::int16_t> ReadDocumentText(DocInfo& document, const std::string& text) {
    RMemoryStream s(const_cast<char*>(text.data()), static_cast<std::int32_t>(text.size()), RStream::kModeRead);
    return RaisedBy([&] { document.Read(s); });
}

// A temporary folder, removed with its files at the end of the scope.
class DocumentTempFolder {
public:
    DocumentTempFolder() {
        char pattern[] = "/tmp/kestrin-doc-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path_ = made ? made : "/tmp";
    }
    ~DocumentTempFolder() {
        for (const std::string& file : files_) std::remove(file.c_str());
        rmdir(path_.c_str());
    }
    DocumentTempFolder(const DocumentTempFolder&) = delete;
    DocumentTempFolder& operator=(const DocumentTempFolder&) = delete;

    std::string File(const std::string& name) {
        files_.push_back(path_ + "/" + name);
        return files_.back();
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

// Writes the document into the file through a file stream (the buffer the
// shell uses); false when the stream failed.
inline bool WriteDocumentFile(DocInfo& document, const std::string& file) {
    RFileStream s(file.c_str(), RStream::kModeWrite, 32512);
    document.Write(s);
    return !s.HasError();
}

inline std::optional<std::int16_t> ReadDocumentFile(DocInfo& document, const std::string& file) {
    RFileStream s(file.c_str(), RStream::kModeRead, 32512);
    return RaisedBy([&] { document.Read(s); });
}

inline std::string FileBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The editing fixture with stores of their own: the gradient and pattern
// stores fresh, the stroke store emptied, kept definitions freed at the end.
class DocumentTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        savedGradients_ = gGradientStore;
        savedPatterns_ = gPatternStore;
        gGradientStore = new GradientStore(nullptr);
        gPatternStore = new PatternStore(nullptr);
        gStrokeStore->Clear();
    }
    void TearDown() override {
        delete gGradientStore;
        delete gPatternStore;
        gGradientStore = savedGradients_;
        gPatternStore = savedPatterns_;
        gStrokeStore->Clear();
        FreeAnonymousGradients();
        EditingTest::TearDown();
    }

private:
    GradientStore* savedGradients_ = nullptr;
    PatternStore* savedPatterns_ = nullptr;
};

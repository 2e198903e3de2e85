// The slots of graphics that answer facts of the document an editing view
// shows (its identifier, its paper, its DOCINFO text, its modified flag, the
// other views of its page). InstallEditingSeams installs them.
#pragma once

class DocInfo;

void InstallDocumentSeams();
void UninstallDocumentSeams();

// While a document is read, the names its objects carry are looked up among
// its own definitions (seam::CurrentDocumentId answers it), whichever view
// is current. Scopes nest.
class DocumentBeingRead {
public:
    explicit DocumentBeingRead(const DocInfo* document);
    ~DocumentBeingRead();
    DocumentBeingRead(const DocumentBeingRead&) = delete;
    DocumentBeingRead& operator=(const DocumentBeingRead&) = delete;

private:
    const DocInfo* previous_;
};

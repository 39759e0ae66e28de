#pragma once
// The About box: the product name, the version (the host's, or the built-in text until it
// answers) and three collapsible documents shipped with the program ("LICENSE", "EULA.md",
// "THIRD_PARTY_NOTICES.json"), read from the resources; when one cannot be read it says
// "Unable to load license documents.". Escape or Close closes it.

#include <QDialog>

namespace zuv::shell::root {

class AboutBox : public QDialog {
    Q_OBJECT
  public:
    // `documentsDir`: where the three documents are read from.
    explicit AboutBox(QString version, QString documentsDir = ":/legal", QWidget* parent = nullptr);
    bool documentsFailed() const { return failed_; }

  private:
    bool failed_ = false;
};

} // namespace zuv::shell::root

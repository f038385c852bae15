#pragma once

#include <QDialog>
#include <deque>
#include <functional>
#include <vector>

#include "tests/flow/scripted_answers.h"

namespace velmora {

// The scripted answers plus the window's own modal forms, which a test acts in as a user.
class ScriptedPlatform : public ScriptedAnswers {
 public:
  // What the user does inside the next modal form of our own, which is shown (not modally)
  // meanwhile. The action must close the form as a user would: OK, Cancel, Escape, close box.
  std::deque<std::function<void()>> modalActions;
  std::vector<QDialog*> modalForms;

  ModalResult ShowModal(QDialog& form) override {
    modalForms.push_back(&form);
    if (modalActions.empty()) {
      ADD_FAILURE() << "unexpected modal form " << form.objectName().toStdString();
      return ModalResult::Cancel;
    }
    auto act = std::move(modalActions.front());
    modalActions.pop_front();
    form.setResult(QDialog::Rejected);
    form.show();
    act();
    if (form.isVisible()) {
      ADD_FAILURE() << "modal form left open";
      form.hide();
      return ModalResult::Cancel;
    }
    return form.result() == QDialog::Accepted ? ModalResult::Ok : ModalResult::Cancel;
  }
};

}  // namespace velmora

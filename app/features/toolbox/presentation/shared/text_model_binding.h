#pragma once

class QLineEdit;
class QPlainTextEdit;

namespace velk {

class TextModel;

// Binds a field to a shared text model in both directions. The field shows the model's text at
// once; a user edit goes to the model as a user edit, a change of the model from anywhere else
// goes to the field without coming back. The binding ends when either side is destroyed.
void bindTextModel(TextModel* model, QLineEdit* field);
void bindTextModel(TextModel* model, QPlainTextEdit* field);

} // namespace velk

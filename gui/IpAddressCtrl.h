#pragma once
// An IPv4 address box in the manner of the platform's common control: four fields of digits
// separated by dots. Each field takes 0..255 (a larger number is cut back to 255); "." or a
// third digit moves to the next field and selects its text, so typing replaces it (a "." right
// after a third digit only ends that number); Backspace in an empty field moves back to the
// previous one; pasting a dotted address into any field fills all four; an empty field reads
// as 0.
#include <QLineEdit>
#include <QWidget>
#include <array>
#include <cstdint>

namespace cv::gui {

class CIpAddressCtrl : public QWidget {
  Q_OBJECT

 public:
  explicit CIpAddressCtrl(QWidget* parent = nullptr);

  void SetAddress(const std::array<std::uint8_t, 4>& octets);
  std::array<std::uint8_t, 4> Address() const;
  // True when no field holds a digit.
  bool IsBlank() const;
  // "a.b.c.d" of Address().
  QString Text() const;

  QLineEdit* Field(int index) const { return m_fields[static_cast<std::size_t>(index)]; }
  // Names the four fields after the label of the whole control ("Host IP Address, octet 1").
  void NameFields(const QString& label);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int IndexOf(QObject* field) const;
  void OnEdited(int index);
  void FocusField(int index, bool selectAll);
  // Fills the four fields from "a.b.c.d"; false (nothing changed) for any other text.
  bool PasteAddress(const QString& text);

  std::array<QLineEdit*, 4> m_fields{};
};

}  // namespace cv::gui

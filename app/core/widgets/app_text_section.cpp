/*
 * Stacks a heading and the widgets added after it in one vertical layout without outer margins.
 */
#include "core/widgets/app_text_section.h"

#include "core/widgets/app_heading.h"

#include <QVBoxLayout>

namespace velk {

AppTextSection::AppTextSection(const QString& title, int level, QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)), m_heading(new AppHeading(title, level, 0, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kSpacing);
    m_layout->addWidget(m_heading);
}

void AppTextSection::addWidget(QWidget* child)
{
    // Appends, so the order of calls is the order on screen; the section becomes the child's
    // parent.
    m_layout->addWidget(child);
}

void AppTextSection::setTitle(const QString& title)
{
    m_heading->setText(title);
}

} // namespace velk

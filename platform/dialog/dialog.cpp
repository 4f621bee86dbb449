#include "platform/dialog/dialog.h"

#include <atomic>

namespace platform
{

namespace
{
std::atomic<MessageBoxPresenter> presenter{nullptr};
} // namespace

MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter next)
{
    return presenter.exchange(next);
}

bool presentMessageBox(MessageBoxIcon icon, const std::string& title, const std::string& text)
{
    MessageBoxPresenter current = presenter.load();
    if (!current)
        return false;
    current(icon, title, text);
    return true;
}

} // namespace platform

#pragma once

#include <utility>

// A value the picker rows read and write but do not keep: the page that shows them owns it.
template <typename T> class QVPickerValue {
public:
    virtual ~QVPickerValue() = default;
    [[nodiscard]] virtual T get() const = 0;
    virtual void set(const T& value) = 0;
};

// A value kept in memory by whoever shows the rows (the pictures of the rows, the tests).
template <typename T> class QVHeldPickerValue final : public QVPickerValue<T> {
public:
    explicit QVHeldPickerValue(T value)
        : m_value(std::move(value))
    {
    }
    [[nodiscard]] T get() const override { return m_value; }
    void set(const T& value) override { m_value = value; }

private:
    T m_value;
};

// std::filesystem::copy_file.
#include <filesystem>

bool plantedCopy(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    // Replaces an existing target; the error_code overload returns false on a filesystem error
    // instead of throwing.
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
}

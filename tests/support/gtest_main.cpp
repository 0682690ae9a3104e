// The main function of every GoogleTest program of the tests: GoogleTest's own, except that a
// run in which no case failed and some were skipped (GTEST_SKIP) names each skipped case on a
// line "tube-test: skipped SUITE.CASE: WHY" and ends with exit status 77, which CTest counts as
// skipped (SKIP_RETURN_CODE), not passed. A failure anywhere stays a failure.
#include <cstdio>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    const testing::UnitTest &run = *testing::UnitTest::GetInstance();
    if (status != 0 || run.skipped_test_count() == 0)
        return status;
    for (int s = 0; s < run.total_test_suite_count(); ++s) {
        const testing::TestSuite &suite = *run.GetTestSuite(s);
        for (int c = 0; c < suite.total_test_count(); ++c) {
            const testing::TestInfo &info = *suite.GetTestInfo(c);
            if (!info.result()->Skipped())
                continue;
            std::string why;
            for (int p = 0; p < info.result()->total_part_count(); ++p) {
                const testing::TestPartResult &part = info.result()->GetTestPartResult(p);
                if (part.skipped())
                    why = part.message();
            }
            for (char &ch : why)
                if (ch == '\n')
                    ch = ' ';
            std::printf("tube-test: skipped %s.%s: %s\n", suite.name(), info.name(), why.c_str());
        }
    }
    std::fflush(stdout);
    return 77;
}

a "never closed

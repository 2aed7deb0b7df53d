a 'never closed
